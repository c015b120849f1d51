! Reads every line of the input file as a 15-character number field with (BN,F15.0),
! once into a 4-byte real and once into a 10-byte real, and writes one line for each:
! the status of the 4-byte read, its bit pattern, the status of the 10-byte read and
! whether the 10-byte value lies beyond the largest 4-byte real (T or F).
! Usage: number_field_oracle INPUT OUTPUT
program number_field_oracle
  implicit none
  character(len=4096) :: input_name, output_name
  integer :: input, output, status, count, k
  real(4), allocatable :: short(:)
  real(10), allocatable :: long(:)
  integer, allocatable :: short_status(:), long_status(:)
  character(len=1) :: first

  call get_command_argument(1, input_name)
  call get_command_argument(2, output_name)
  open(newunit=input, file=trim(input_name), status='old', action='read')
  count = 0
  do
    read(input, '(A1)', iostat=status) first
    if (status /= 0) exit
    count = count + 1
  end do
  allocate(short(count), long(count), short_status(count), long_status(count))

  ! One pass for each kind; a read that fails goes on with the next record.
  rewind(input)
  do k = 1, count
    short(k) = 0
    read(input, '(BN,F15.0)', iostat=short_status(k)) short(k)
  end do
  rewind(input)
  do k = 1, count
    long(k) = 0
    read(input, '(BN,F15.0)', iostat=long_status(k)) long(k)
  end do
  close(input)

  open(newunit=output, file=trim(output_name), status='replace', action='write')
  do k = 1, count
    write(output, '(I0,1X,Z8.8,1X,I0,1X,L1)') short_status(k), transfer(short(k), 0), &
        long_status(k), abs(long(k)) > real(huge(1.0), 10)
  end do
  close(output)
end program number_field_oracle
