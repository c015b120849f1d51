! The coordinate transformation of one point a line, in extended precision with a
! rounding to a 4-byte real at every store. Input lines: C S F X0 Y0 x y as bit
! patterns in hexadecimal; output lines: the new x and y, likewise.
! Usage: transformation_oracle INPUT OUTPUT
program transformation_oracle
  implicit none
  character(len=4096) :: input_name, output_name
  integer :: input, output, status
  integer(4) :: bits(7)
  real(4) :: c, s, f, x0, y0, x, y, dx, dy

  call get_command_argument(1, input_name)
  call get_command_argument(2, output_name)
  open(newunit=input, file=trim(input_name), status='old', action='read')
  open(newunit=output, file=trim(output_name), status='replace', action='write')
  do
    read(input, '(7(Z8,1X))', iostat=status) bits
    if (status /= 0) exit
    c = transfer(bits(1), 1.0)
    s = transfer(bits(2), 1.0)
    f = transfer(bits(3), 1.0)
    x0 = transfer(bits(4), 1.0)
    y0 = transfer(bits(5), 1.0)
    x = transfer(bits(6), 1.0)
    y = transfer(bits(7), 1.0)

    if (f < 0.99 .or. f > 1.01) then
      x = real(real(f, 10) * real(x, 10), 4)
      y = real(real(f, 10) * real(y, 10), 4)
    end if
    dx = real(real(x, 10) - real(x0, 10), 4)
    dy = real(real(y, 10) - real(y0, 10), 4)
    x = real((real(c, 10) * real(dx, 10) + real(s, 10) * real(dy, 10)) + real(x0, 10), 4)
    y = real((real(c, 10) * real(dy, 10) - real(s, 10) * real(dx, 10)) + real(y0, 10), 4)

    write(output, '(Z8.8,1X,Z8.8)') transfer(x, 0), transfer(y, 0)
  end do
  close(input)
  close(output)
end program transformation_oracle
