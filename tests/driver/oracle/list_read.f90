! Reads records with GNU Fortran's list-directed READ, for the differential test of the
! free-format reader. The one argument names the file of cases: each case is a line of
! 16 characters, the target kinds (i for a 4-byte integer, r for a 4-byte real, in
! record order, left-justified in 6 columns), a blank and the length of the case's
! input in 8 digits, followed at once by that many bytes of input, its lines each
! ended by a line feed. Each case is read from an internal file holding its lines as
! records, whose end is the end of the input; read so, every case of the test gives
! the same answer as when read from a file of its own, in a fraction of the time. GNU
! Fortran 12 never ends a read from an internal file of no records, so an input of no
! lines is given as one empty line, which the read passes over to the same end.
! For each case one output line:
!   iostat beyond mixed value...
! beyond is 1 when a real, read again as real(16), has a magnitude above huge(1.0):
! GNU Fortran stores such a value as the largest real or as Infinity. (The wide read
! is real(16) because GNU Fortran 12 refuses a repeated value read into real(10); its
! 113-bit significand tells apart all but the closest neighbours of huge(1.0).)
! mixed is 1 when a repeated value met a target of another kind, which GNU Fortran
! refuses. Integers are written in decimal, reals as the integer holding their bit
! pattern. Before the read, target k holds 1000 + k, or 0.5 + k for a real.
program list_read
  implicit none
  character(len=4096) :: cases
  character(len=16) :: header
  character(len=6) :: kinds
  character(len=65536) :: text
  character(len=:), allocatable :: records(:)
  character(len=256) :: message
  character(len=200) :: answer
  integer :: ios, ios_wide, ios_case, length, k, at
  integer :: ia(6), ib(6)
  real(4) :: ra(6)
  real(16) :: xa(6)
  logical :: beyond, mixed

  call get_command_argument(1, cases)
  open(9, file=trim(cases), status='old', action='read', access='stream', form='unformatted')
  do
    read(9, iostat=ios_case) header
    if (ios_case /= 0) exit
    read(header, '(A6,1X,I8)') kinds, length
    if (length > len(text)) error stop 'a case longer than the oracle reads'
    if (length > 0) read(9) text(1:length)
    call split_lines(text(1:length), records)
    do k = 1, 6
      ia(k) = 1000 + k
      ib(k) = 1000 + k
      ra(k) = 0.5 + k
      xa(k) = 0.5 + k
    end do

    message = ''
    call read_narrow(records, trim(kinds), ia, ra, ios, message)
    mixed = index(message, 'was expected') > 0

    beyond = .false.
    if (index(kinds, 'r') > 0) then
      call read_wide(records, trim(kinds), ib, xa, ios_wide)
      do k = 1, len_trim(kinds)
        if (kinds(k:k) == 'r' .and. abs(xa(k)) > huge(1.0_4)) beyond = .true.
      end do
    end if

    write(answer, '(I0,1X,I0,1X,I0)') ios, merge(1, 0, beyond), merge(1, 0, mixed)
    at = len_trim(answer)
    do k = 1, len_trim(kinds)
      if (kinds(k:k) == 'i') then
        write(answer(at + 1:), '(1X,I0)') ia(k)
      else
        write(answer(at + 1:), '(1X,I0)') transfer(ra(k), 0)
      end if
      at = len_trim(answer)
    end do
    write(*, '(A)') answer(1:at)
  end do
  close(9)

contains

  ! The lines of `text`, each ended by a line feed, as records of one length (an empty
  ! text as one empty line).
  subroutine split_lines(text, records)
    character(len=*), intent(in) :: text
    character(len=:), allocatable, intent(out) :: records(:)
    integer :: count, longest, start, k
    count = 0
    longest = 1
    start = 1
    do k = 1, len(text)
      if (text(k:k) == achar(10)) then
        count = count + 1
        longest = max(longest, k - start)
        start = k + 1
      end if
    end do
    allocate(character(len=longest) :: records(max(count, 1)))
    records = ''
    count = 0
    start = 1
    do k = 1, len(text)
      if (text(k:k) == achar(10)) then
        count = count + 1
        records(count) = text(start:k - 1)
        start = k + 1
      end if
    end do
  end subroutine

  subroutine read_narrow(u, kinds, ia, ra, ios, message)
    character(len=*), intent(in) :: u(:)
    character(len=*), intent(in) :: kinds
    integer, intent(inout) :: ia(6)
    real(4), intent(inout) :: ra(6)
    integer, intent(out) :: ios
    character(len=*), intent(inout) :: message
    select case (kinds)
    case ('i'); read(u, *, iostat=ios, iomsg=message) ia(1)
    case ('r'); read(u, *, iostat=ios, iomsg=message) ra(1)
    case ('ii'); read(u, *, iostat=ios, iomsg=message) ia(1), ia(2)
    case ('ir'); read(u, *, iostat=ios, iomsg=message) ia(1), ra(2)
    case ('ri'); read(u, *, iostat=ios, iomsg=message) ra(1), ia(2)
    case ('rr'); read(u, *, iostat=ios, iomsg=message) ra(1), ra(2)
    case ('iii'); read(u, *, iostat=ios, iomsg=message) ia(1), ia(2), ia(3)
    case ('rrr'); read(u, *, iostat=ios, iomsg=message) ra(1), ra(2), ra(3)
    case ('iirrr'); read(u, *, iostat=ios, iomsg=message) ia(1), ia(2), ra(3), ra(4), ra(5)
    case ('iiirrr'); read(u, *, iostat=ios, iomsg=message) ia(1), ia(2), ia(3), ra(4), ra(5), ra(6)
    case default; ios = 9999
    end select
  end subroutine

  subroutine read_wide(u, kinds, ia, xa, ios)
    character(len=*), intent(in) :: u(:)
    character(len=*), intent(in) :: kinds
    integer, intent(inout) :: ia(6)
    real(16), intent(inout) :: xa(6)
    integer, intent(out) :: ios
    select case (kinds)
    case ('r'); read(u, *, iostat=ios) xa(1)
    case ('ir'); read(u, *, iostat=ios) ia(1), xa(2)
    case ('ri'); read(u, *, iostat=ios) xa(1), ia(2)
    case ('rr'); read(u, *, iostat=ios) xa(1), xa(2)
    case ('rrr'); read(u, *, iostat=ios) xa(1), xa(2), xa(3)
    case ('iirrr'); read(u, *, iostat=ios) ia(1), ia(2), xa(3), xa(4), xa(5)
    case ('iiirrr'); read(u, *, iostat=ios) ia(1), ia(2), ia(3), xa(4), xa(5), xa(6)
    case default; ios = 9999
    end select
  end subroutine

end program list_read
