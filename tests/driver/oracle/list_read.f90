! Reads records with GNU Fortran's list-directed READ, for the differential test of the
! free-format reader. The one argument names a manifest: one case a line, the target
! kinds (i for a 4-byte integer, r for a 4-byte real, in record order), a blank, and
! the file holding the case's input. For each case one output line:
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
  character(len=4096) :: manifest, entry, path
  character(len=16) :: kinds
  character(len=256) :: message
  integer :: ios, ios_wide, ios_entry, blank, k
  integer :: ia(6), ib(6)
  real(4) :: ra(6)
  real(16) :: xa(6)
  logical :: beyond, mixed

  call get_command_argument(1, manifest)
  open(9, file=trim(manifest), status='old', action='read')
  do
    read(9, '(A)', iostat=ios_entry) entry
    if (ios_entry /= 0) exit
    blank = index(entry, ' ')
    kinds = entry(:blank - 1)
    path = adjustl(entry(blank + 1:))
    do k = 1, 6
      ia(k) = 1000 + k
      ib(k) = 1000 + k
      ra(k) = 0.5 + k
      xa(k) = 0.5 + k
    end do

    message = ''
    open(10, file=trim(path), status='old', action='read')
    call read_narrow(10, trim(kinds), ia, ra, ios, message)
    close(10)
    mixed = index(message, 'was expected') > 0

    beyond = .false.
    if (index(kinds, 'r') > 0) then
      open(10, file=trim(path), status='old', action='read')
      call read_wide(10, trim(kinds), ib, xa, ios_wide)
      close(10)
      do k = 1, len_trim(kinds)
        if (kinds(k:k) == 'r' .and. abs(xa(k)) > huge(1.0_4)) beyond = .true.
      end do
    end if

    write(*, '(I0,1X,I0,1X,I0)', advance='no') ios, merge(1, 0, beyond), merge(1, 0, mixed)
    do k = 1, len_trim(kinds)
      if (kinds(k:k) == 'i') then
        write(*, '(1X,I0)', advance='no') ia(k)
      else
        write(*, '(1X,I0)', advance='no') transfer(ra(k), 0)
      end if
    end do
    write(*, '(A)') ''
  end do
  close(9)

contains

  subroutine read_narrow(u, kinds, ia, ra, ios, message)
    integer, intent(in) :: u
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
    integer, intent(in) :: u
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
