! Writes every 4-byte real of the input file (raw bit patterns) with (RC,E15.6): the
! exponent edit with halves rounded away from zero. The output holds the 15
! characters of each value one after another, with no line ends.
! Usage: exponent_edit_oracle INPUT OUTPUT
program exponent_edit_oracle
  implicit none
  character(len=4096) :: input_name, output_name
  integer :: input, output, bytes, count, k
  integer(4), allocatable :: patterns(:)
  character(len=15), allocatable :: edited(:)

  call get_command_argument(1, input_name)
  call get_command_argument(2, output_name)
  open(newunit=input, file=trim(input_name), status='old', action='read', &
       access='stream', form='unformatted')
  inquire(unit=input, size=bytes)
  count = bytes / 4
  allocate(patterns(count), edited(count))
  read(input) patterns
  close(input)

  do k = 1, count
    write(edited(k), '(RC,E15.6)') transfer(patterns(k), 1.0)
  end do

  open(newunit=output, file=trim(output_name), status='replace', action='write', &
       access='stream', form='unformatted')
  write(output) edited
  close(output)
end program exponent_edit_oracle
