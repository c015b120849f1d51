! Cell size, grid coordinates, nearest nodes and the frame test of one point a line,
! in extended precision with a rounding to a 4-byte real at every store.
! Input lines: XMIN XMAX YMIN x y NX NY as bit patterns in hexadecimal.
! Output lines: DX GX GY (hexadecimal), then for I and J a flag (1 when the nearest
! integer is a 4-byte integer) and the integer, then 1 when the point is inside.
! Usage: grid_geometry_oracle INPUT OUTPUT
program grid_geometry_oracle
  implicit none
  character(len=4096) :: input_name, output_name
  integer :: input, output, status, nx, ny, steps, i_known, j_known, inside
  integer(4) :: bits(7)
  integer(8) :: i, j
  real(4) :: xmin, xmax, ymin, x, y, dx, gx, gy

  call get_command_argument(1, input_name)
  call get_command_argument(2, output_name)
  open(newunit=input, file=trim(input_name), status='old', action='read')
  open(newunit=output, file=trim(output_name), status='replace', action='write')
  do
    read(input, '(7(Z8,1X))', iostat=status) bits
    if (status /= 0) exit
    xmin = transfer(bits(1), 1.0)
    xmax = transfer(bits(2), 1.0)
    ymin = transfer(bits(3), 1.0)
    x = transfer(bits(4), 1.0)
    y = transfer(bits(5), 1.0)
    nx = bits(6)
    ny = bits(7)

    steps = nx - 1
    dx = real((real(xmax, 10) - real(xmin, 10)) / real(steps, 10), 4)
    gx = real((real(x, 10) - real(xmin, 10)) / real(dx, 10), 4)
    gy = real((real(y, 10) - real(ymin, 10)) / real(dx, 10), 4)

    call nearest(gx, i_known, i)
    call nearest(gy, j_known, j)
    inside = 0
    if (i_known == 1 .and. j_known == 1) then
      if (i >= 1 .and. i <= nx .and. j >= 1 .and. j <= ny) inside = 1
    end if

    write(output, '(3(Z8.8,1X),2(I0,1X,I0,1X),I0)') transfer(dx, 0), transfer(gx, 0), &
        transfer(gy, 0), i_known, i, j_known, j, inside
  end do
  close(input)
  close(output)

contains

  ! NINT rounds halves away from zero; the 8-byte result holds every value that can
  ! come back as a 4-byte integer.
  subroutine nearest(g, known, node)
    real(4), intent(in) :: g
    integer, intent(out) :: known
    integer(8), intent(out) :: node
    known = 0
    node = 0
    if (abs(g) < 1.0e18) then
      node = nint(g, kind=8)
      if (node >= -2147483648_8 .and. node <= 2147483647_8) known = 1
    end if
    if (known == 0) node = 0
  end subroutine nearest

end program grid_geometry_oracle
