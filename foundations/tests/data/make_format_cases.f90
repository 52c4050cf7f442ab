! Writes format_cases.txt: output and input cases of the format engine as the Fortran run time does them.
! Regenerate with:
!   gfortran -O0 -J /tmp -o /tmp/make_format_cases make_format_cases.f90 && /tmp/make_format_cases > format_cases.txt
! (run in this folder; made with GNU Fortran 12.2.0).
!
! Each case: "@@case label", "@@format text", one line per value ("@@i" integer, "@@d" double,
! "@@s" REAL*4, "@@a |text|"), "@@output", then the records exactly as written, then "@@end".
! The bytes between the "@@output" line and "@@end" are the expected output (a case that ends
! with '$' leaves its last record open, so its "@@end" follows on the same line).
!
! Input cases: "@@read label", "@@format text", one "@@record |text|" per record of the file,
! "@@count n" (items read), "@@lengths L..." (lengths of the character items, if any), then
! "@@result" followed by the values read (as above) or by "@@error" or "@@eof", then "@@end".
module cases
    implicit none
    integer, parameter :: u = 6
contains
    subroutine begin(label, fmt)
        character(*), intent(in) :: label, fmt
        write (u, '(a)') '@@case '//label
        write (u, '(a)') '@@format '//fmt
    end subroutine
    subroutine vi(i)
        integer, intent(in) :: i
        write (u, '(a, i0)') '@@i ', i
    end subroutine
    subroutine vd(x)
        real(8), intent(in) :: x
        write (u, '(a, es26.17e3)') '@@d ', x
    end subroutine
    subroutine vs(x)
        real(4), intent(in) :: x
        write (u, '(a, es17.9e3)') '@@s ', x
    end subroutine
    subroutine va(t)
        character(*), intent(in) :: t
        write (u, '(a)') '@@a |'//t//'|'
    end subroutine
    subroutine output()
        write (u, '(a)') '@@output'
    end subroutine
    subroutine finish()
        write (u, '(a)') '@@end'
    end subroutine

    subroutine cn(label, fmt)
        character(*), intent(in) :: label, fmt
        call begin(label, fmt)
        call output()
        write (u, fmt)
        call finish()
    end subroutine
    subroutine ci(label, fmt, i)
        character(*), intent(in) :: label, fmt
        integer, intent(in) :: i
        call begin(label, fmt)
        call vi(i)
        call output()
        write (u, fmt) i
        call finish()
    end subroutine
    subroutine cd(label, fmt, x)
        character(*), intent(in) :: label, fmt
        real(8), intent(in) :: x
        call begin(label, fmt)
        call vd(x)
        call output()
        write (u, fmt) x
        call finish()
    end subroutine
    subroutine cs(label, fmt, x)
        character(*), intent(in) :: label, fmt
        real(4), intent(in) :: x
        call begin(label, fmt)
        call vs(x)
        call output()
        write (u, fmt) x
        call finish()
    end subroutine
    subroutine ca(label, fmt, t)
        character(*), intent(in) :: label, fmt, t
        call begin(label, fmt)
        call va(t)
        call output()
        write (u, fmt) t
        call finish()
    end subroutine
    subroutine civ(label, fmt, v)
        character(*), intent(in) :: label, fmt
        integer, intent(in) :: v(:)
        integer :: k
        call begin(label, fmt)
        do k = 1, size(v)
            call vi(v(k))
        end do
        call output()
        write (u, fmt) v
        call finish()
    end subroutine
    subroutine cdv(label, fmt, v)
        character(*), intent(in) :: label, fmt
        real(8), intent(in) :: v(:)
        integer :: k
        call begin(label, fmt)
        do k = 1, size(v)
            call vd(v(k))
        end do
        call output()
        write (u, fmt) v
        call finish()
    end subroutine
    subroutine csv(label, fmt, v)
        character(*), intent(in) :: label, fmt
        real(4), intent(in) :: v(:)
        integer :: k
        call begin(label, fmt)
        do k = 1, size(v)
            call vs(v(k))
        end do
        call output()
        write (u, fmt) v
        call finish()
    end subroutine

    ! Writes the records (separated by '~') to a scratch file, as lines of exactly that length.
    subroutine input_file(unit, records)
        integer, intent(out) :: unit
        character(*), intent(in) :: records
        integer :: start, bar
        open (newunit=unit, status='scratch', form='formatted', action='readwrite')
        start = 1
        do
            bar = index(records(start:), '~')
            if (bar == 0) then
                write (unit, '(a)') records(start:)
                write (u, '(a)') '@@record |'//records(start:)//'|'
                exit
            end if
            write (unit, '(a)') records(start:start + bar - 2)
            write (u, '(a)') '@@record |'//records(start:start + bar - 2)//'|'
            start = start + bar
        end do
        rewind (unit)
    end subroutine
    subroutine read_status(ios)
        integer, intent(in) :: ios
        if (ios < 0) then
            write (u, '(a)') '@@eof'
        else
            write (u, '(a)') '@@error'
        end if
    end subroutine
    ! ni integers followed by nd reals (either count may be zero).
    subroutine rn(label, fmt, records, ni, nd)
        character(*), intent(in) :: label, fmt, records
        integer, intent(in) :: ni, nd
        integer :: unit, ios, k, iv(50)
        real(8) :: dv(50)
        write (u, '(a)') '@@read '//label
        write (u, '(a)') '@@format '//fmt
        call input_file(unit, records)
        write (u, '(a, i0)') '@@count ', ni + nd
        write (u, '(a)') '@@result'
        read (unit, fmt, iostat=ios) iv(1:ni), dv(1:nd)
        if (ios /= 0) then
            call read_status(ios)
        else
            do k = 1, ni
                call vi(iv(k))
            end do
            do k = 1, nd
                call vd(dv(k))
            end do
        end if
        close (unit)
        call finish()
    end subroutine
    ! n character items of length len.
    subroutine rc(label, fmt, records, n, len)
        character(*), intent(in) :: label, fmt, records
        integer, intent(in) :: n, len
        integer :: unit, ios, k
        character(len=len) :: cv(n)
        write (u, '(a)') '@@read '//label
        write (u, '(a)') '@@format '//fmt
        call input_file(unit, records)
        write (u, '(a, i0)') '@@count ', n
        write (u, '(a, *(1x, i0))') '@@lengths', (len, k=1, n)
        write (u, '(a)') '@@result'
        read (unit, fmt, iostat=ios) cv
        if (ios /= 0) then
            call read_status(ios)
        else
            do k = 1, n
                call va(cv(k))
            end do
        end if
        close (unit)
        call finish()
    end subroutine
end module

program make_format_cases
    use, intrinsic :: ieee_arithmetic
    use cases
    implicit none
    real(8) :: inf, nan, third, denormal, dv(18)
    real(4) :: sinf, s
    integer :: k, iv(25)
    character(len=40) :: fmt

    inf = ieee_value(inf, ieee_positive_inf)
    nan = ieee_value(nan, ieee_quiet_nan)
    sinf = ieee_value(sinf, ieee_positive_inf)
    third = 1d0/3d0
    denormal = tiny(1d0)*2d0**(-40)
    iv = [(k*k - 7*k, k=1, 25)]
    dv = [(k*1.25d0 - 3.3d0, k=1, 18)]

    ! I
    call ci('i zero', '(i5)', 0)
    call ci('i small', '(i5)', 7)
    call ci('i negative', '(i5)', -7)
    call ci('i exact width', '(i5)', 12345)
    call ci('i overflow', '(i5)', 123456)
    call ci('i negative fits', '(i5)', -1234)
    call ci('i negative overflow', '(i5)', -12345)
    call ci('i1 zero', '(i1)', 0)
    call ci('i1 negative', '(i1)', -1)
    call ci('i3 999', '(i3)', 999)
    call ci('i3 -99', '(i3)', -99)
    call ci('i huge', '(i10)', huge(k))
    call ci('i most negative', '(i11)', -huge(k) - 1)
    call ci('i most negative tight', '(i10)', -huge(k) - 1)
    call ci('iw.m pads', '(i5.3)', 7)
    call ci('iw.m negative', '(i5.3)', -7)
    call ci('iw.0 zero blank', '(i5.0)', 0)
    call ci('iw.0 one', '(i5.0)', 1)
    call ci('iw.m too tight', '(i3.3)', -1)
    call ci('iw.w', '(i4.4)', 1234)
    call ci('i1.0 zero', '(i1.0)', 0)
    call ci('i6.6 zero', '(i6.6)', 0)
    call ci('iw.m fewer digits than m', '(i8.5)', 123456)
    call ci('upper case I', '(I6)', 42)
    call civ('i repeat', '(3i4)', [1, -22, 333])

    ! F
    call cd('f binary below 1.005', '(f8.2)', 1.005d0)
    call cd('f binary below 2.675', '(f8.2)', 2.675d0)
    call cd('f tie to even down', '(f5.2)', 0.125d0)
    call cd('f tie to even up', '(f5.2)', 0.375d0)
    call cd('f negative tie', '(f5.2)', -0.125d0)
    call cd('f tie d0 even', '(f5.0)', 2.5d0)
    call cd('f tie d0 odd', '(f5.0)', 3.5d0)
    call cd('f tie half', '(f3.0)', 0.5d0)
    call cd('f tie one and half', '(f3.0)', 1.5d0)
    call cd('f tie 1234.5', '(f10.0)', 1234.5d0)
    call cd('f tie 1235.5', '(f10.0)', 1235.5d0)
    call cd('f negative to zero', '(f5.2)', -0.001d0)
    call cd('f negative zero', '(f5.2)', -0.0d0)
    call cd('f zero', '(f5.2)', 0.0d0)
    call cd('f zero d0', '(f5.0)', 0.0d0)
    call cd('f negative zero d0', '(f5.0)', -0.0d0)
    call cd('f tight drops zero', '(f4.3)', 0.5d0)
    call cd('f tight negative', '(f4.2)', -0.5d0)
    call cd('f too tight negative', '(f3.2)', -0.5d0)
    call cd('f negative point', '(f5.3)', -0.5d0)
    call cd('f1.0 small', '(f1.0)', 0.4d0)
    call cd('f2.0 small', '(f2.0)', 0.4d0)
    call cd('f3.0 small', '(f3.0)', 0.4d0)
    call cd('f3.0 negative small', '(f3.0)', -0.4d0)
    call cd('f2.0 negative small', '(f2.0)', -0.4d0)
    call cd('f2.1 rounds to zero', '(f2.1)', 0.04d0)
    call cd('f3.1 rounds to zero', '(f3.1)', 0.04d0)
    call cd('f overflow', '(f8.2)', 1d10)
    call cd('f large', '(f20.2)', 1d15)
    call cd('f very large exact digits', '(f40.2)', 1d30)
    call cd('f one too wide', '(f8.2)', 123456.789d0)
    call cd('f just fits', '(f9.2)', 123456.789d0)
    call cd('f negative fits', '(f10.3)', -12345.678d0)
    call cd('f 99.995', '(f6.2)', 99.995d0)
    call cd('f carry widens', '(f5.1)', 9.96d0)
    call cd('f carry fits', '(f4.1)', 9.96d0)
    call cd('f carry overflow', '(f3.1)', 9.96d0)
    call cd('f many decimals', '(f20.15)', 0.1d0)
    call cd('f exact binary digits', '(f25.20)', 0.1d0)
    call cd('f third', '(f10.4)', third)
    call cd('f negative third', '(f10.4)', -third)
    call cd('f tiny', '(f7.1)', 1d-20)
    call cd('f negative tiny', '(f8.3)', -1d-20)
    call cd('f d larger than w', '(f3.5)', 0.5d0)
    call cd('f no room for digits', '(f4.3)', 1.5d0)
    call cd('f 0.05', '(f4.1)', 0.05d0)
    call cd('f 0.15', '(f4.1)', 0.15d0)
    call cd('f 0.25', '(f4.1)', 0.25d0)
    call cd('f 0.35', '(f4.1)', 0.35d0)
    call cd('f 1e20 marker', '(f12.2)', 1d20)
    call cd('f -999', '(f8.2)', -999d0)
    call cd('f wide d0', '(f12.0)', 987654321.5d0)
    call cd('upper case F', '(F8.3)', 3.14159265d0)
    call cs('float 0.1', '(f10.7)', 0.1)
    call cs('float 0.1 exact', '(f12.9)', 0.1)
    call cs('float 0.1 many digits', '(f40.30)', 0.1)
    call cs('float 1.1', '(f12.8)', 1.1)
    call cs('float pi', '(f10.6)', 3.14159265)
    call cs('float 2^24 plus one', '(f12.1)', 16777217.0)
    call cs('float 0.3', '(f6.3)', 0.3)
    call cs('float 2.675', '(f5.2)', 2.675)
    call cs('float 1.005', '(f6.2)', 1.005)
    call cs('float 0.125 tie', '(f5.2)', 0.125)
    call cs('float negative zero', '(f6.2)', -0.0)
    call cs('float huge', '(f50.1)', huge(s))
    call cs('float 1e20', '(f12.2)', 1e20)
    call cs('float 123.45', '(f8.2)', 123.45)
    call cs('float 0.005', '(f6.2)', 0.005)
    call cs('float 0.015', '(f6.2)', 0.015)
    call cs('float 57.29578', '(f10.5)', 57.29578)
    call csv('float list', '(3f10.4)', [0.1, -2.5, 1.0/3.0, 1e-5, 100.0, 7.77777])
    call cd('f infinity', '(f8.1)', inf)
    call cd('f infinity wide', '(f12.1)', inf)
    call cd('f infinity 7', '(f7.1)', inf)
    call cd('f negative infinity 9', '(f9.1)', -inf)
    call cd('f negative infinity 8', '(f8.1)', -inf)
    call cd('f negative infinity 5', '(f5.1)', -inf)
    call cd('f infinity 3', '(f3.1)', inf)
    call cd('f negative infinity 3', '(f3.1)', -inf)
    call cd('f nan', '(f5.1)', nan)
    call cd('f nan 3', '(f3.1)', nan)
    call cd('f nan 2', '(f2.1)', nan)
    call cs('float infinity', '(f10.2)', sinf)

    ! E
    call cd('e plain', '(e12.4)', 12.34d0)
    call cd('e negative', '(e12.4)', -12.34d0)
    call cd('e zero', '(e12.4)', 0d0)
    call cd('e negative zero', '(e12.4)', -0d0)
    call cd('e exponent 101', '(e12.4)', 1d100)
    call cd('e exponent -99', '(e12.4)', 1d-100)
    call cd('e exponent -98', '(e12.4)', 1d-99)
    call cd('e exponent 99', '(e12.4)', 1d98)
    call cd('e rounding carry', '(e12.4)', 9.99995d0)
    call cd('e one half', '(e12.4)', 0.5d0)
    call cd('e 1e300', '(e12.4)', 1d300)
    call cd('e smallest normal', '(e12.4)', tiny(1d0))
    call cd('e denormal', '(e12.4)', denormal)
    call cd('e largest', '(e12.4)', huge(1d0))
    call cd('e fits with zero', '(e10.4)', 1d5)
    call cd('e drops zero', '(e9.4)', 1d5)
    call cd('e too tight', '(e8.4)', 1d5)
    call cd('e negative drops zero', '(e10.4)', -1d5)
    call cd('e negative too tight', '(e9.4)', -1d5)
    call cd('e exponent digits 3', '(e12.4e3)', 1d5)
    call cd('e exponent digits 1', '(e12.4e1)', 1d5)
    call cd('e exponent digits 1 overflow', '(e12.4e1)', 1d10)
    call cd('e exponent digits 4 negative', '(e14.4e4)', -1d-200)
    call cd('e tie to even down', '(e10.3)', 1235d0)
    call cd('e tie to even 1245', '(e10.3)', 1245d0)
    call cd('e tie to even up', '(e10.3)', 1255d0)
    call cd('e minus one', '(e11.4)', -1d0)
    call cd('e wide', '(e15.6)', 6.02214076d23)
    call cd('e one digit', '(e7.1)', 2d0)
    call cd('e6.1 tight', '(e6.1)', 2d0)
    call cd('e6.1 negative', '(e6.1)', -2d0)
    call cd('e 0.1e-4', '(e12.5)', 1d-5)
    call cd('e just below 0.1', '(e12.4)', 0.09999999999d0)
    call cd('e negative small', '(e12.4)', -1d-50)
    call cd('e 10.3', '(e10.3)', 123.456d0)
    call cd('e 11.4 pi', '(e11.4)', 3.14159265358979d0)
    call cd('e many digits', '(e30.20)', 0.1d0)
    call cd('upper case E', '(E12.3)', 2.5d-3)
    call cd('e infinity', '(e12.4)', inf)
    call cd('e negative infinity', '(e12.4)', -inf)
    call cd('e nan', '(e12.4)', nan)
    call cs('float e 0.1', '(e11.4)', 0.1)
    call cs('float e 0.1 eight digits', '(e15.8)', 0.1)
    call cs('float e 0.1 thirteen digits', '(e20.13)', 0.1)
    call cs('float e tiny', '(e12.4)', 1e-8)
    call cs('float e huge', '(e12.4)', huge(s))
    call cs('float e negative', '(e10.3)', -123.456)

    ! A
    call ca('a whole text', '(a)', 'abc')
    call ca('a wider field', '(a5)', 'abc')
    call ca('a narrower field', '(a3)', 'abcdef')
    call ca('a1', '(a1)', 'x')
    call ca('a quote in text', '(a)', "it's")
    call ca('a trailing blanks kept', '(a, i2)', 'ab  ')
    call ca('a empty text', '(a10)', '')
    call ca('upper case A', '(A4)', 'wxyz')
    call begin('a two texts', '(2a)')
    call va('ab')
    call va('cd ')
    call output()
    write (u, '(2a)') 'ab', 'cd '
    call finish()

    ! X, texts, '/', positioning
    call cn('x then text', "(5x,'text')")
    call cn('trailing x adds nothing', "('a',3x)")
    call cn('x alone', '(10x)')
    call cn('empty format', '()')
    call cn('slashes around', "(/, 5x, 'Search Information --', //)")
    call cn('doubled quote', "('It''s')")
    call cn('double quotes', '("say ""hi"" to ''me''")')
    call cn('two slashes', '(//)')
    call cn('one slash', '(/)')
    call cn('slash between texts', "('a'/'b')")
    call cn('repeated slash', "('a',3/,'b')")
    call cn('no comma after x', "(5x'text')")
    call cn('no comma around slash', "('a'//'b')")
    call cn('hollerith', "(2hab,'c')")
    call cn('hollerith with blanks', "(4h a b,'|')")
    call cn('tab right of end', "(t5,'x')")
    call cn('tab overwrites', "('abcdef',t2,'XY')")
    call cn('tab left', "('abc',tl1,'X')")
    call cn('tab right', "('abc',tr2,'X')")
    call cn('blanks inside descriptors', "(1 0x, 'a')")
    call cn('blank mode ignored on output', "(bn, 'a', bz, 'b')")
    call cn('dollar keeps record open', "(' MERIDO> ',$)")
    call cn('texts in repeated group', "(3('ab'))")
    call cn('texts only with slash group', "(2('x', /))")
    call ci('tab to column', '(t10, i3)', 5)
    call ci('leading slash', "(/, ' FOBSIN> ', i5)", 42)
    call ci('trailing slash', "(i3, /)", 42)
    call ci('text then value then text', "('[', i3, ']')", 42)
    call cn('texts before a data descriptor', "(' x=', i3, ' y=', i3)")

    ! Repeat groups, nesting, reversion, end of list
    call civ('reversion whole format', '(3i4)', iv(1:7))
    call civ('reversion to group', '(i3,(2i4))', iv(1:7))
    call civ('reversion with group count', '(i3, 2(i4))', iv(1:7))
    call civ('reversion to last group', "(i2, (i3), 'm', (i4), i5)", iv(1:9))
    call civ('reversion nested group', '(i2, (i3, (i4)), i5)', iv(1:10))
    call civ('reversion after group', '(i2, 2(i3), i4)', iv(1:5))
    call civ('nested groups', '(1x, 2(i2, 1x, 2(i3)))', iv(1:6))
    call civ('nested groups reverted', '(1x, 2(i2, 1x, 2(i3)))', iv(1:14))
    call civ('stop before second value', "(' x=', i3, ' y=', i3)", iv(1:1))
    call civ('colon stops', "(i3, :, ' after')", iv(1:1))
    call civ('colon passes', "(i3, :, ' after', i3)", iv(1:2))
    call civ('group texts', "(2(i3, ' |'))", iv(1:3))
    call civ('stop inside repeat', "('[', 3i3, ']')", iv(1:2))
    call civ('many per record', '(10i9)', iv(1:25))
    call civ('fewer than format', '(31i4)', iv(1:5))
    call civ('slash before missing value', '(i2, /, i2)', iv(1:1))
    call civ('trailing x on reversion', '(i3, 2x)', iv(1:2))
    call civ('slash in group', '(2(/, i3))', iv(1:3))
    call civ('iw.m list', '(4i5.2)', iv(1:8))
    call cdv('three triples', '(//, 10x, 3(3f11.6, 3x))', dv(1:9))
    call cdv('three triples reverted', '(//, 10x, 3(3f11.6, 3x))', dv(1:18))
    call cdv('group with x', '(3(2x, f6.2))', dv(1:4))
    call cdv('e list', '(3e12.4)', dv(1:5))
    call cdv('mixed f e', '(f8.3, e12.4)', dv(1:5))
    call csv('float triples', '(3(1x, f9.4))', real(dv(1:7), 4))

    ! Mixed lists
    call begin('fobsin count', "(' FOBSIN> ', 'Number of ', a, ' crystal reflections ', i8)")
    call va('A')
    call vi(12345)
    call output()
    write (u, "(' FOBSIN> ', 'Number of ', a, ' crystal reflections ', i8)") 'A', 12345
    call finish()

    call begin('fatal with slashes', "(/, ' GTCELL> *Fatal* ', 'Unknow Crystal Number', i4, /, ' PROGRAM ABORT')")
    call vi(7)
    call output()
    write (u, "(/, ' GTCELL> *Fatal* ', 'Unknow Crystal Number', i4, /, ' PROGRAM ABORT')") 7
    call finish()

    call begin('resolution line', "(9x, i9, ' reflections were rejected for being outside ', 'the resolution range ', " &
               //"f5.2, ' -', f5.2, ' Angstroms')")
    call vi(321)
    call vs(10.0)
    call vs(3.5)
    call output()
    write (u, "(9x, i9, ' reflections were rejected for being outside ', 'the resolution range ', " &
           //"f5.2, ' -', f5.2, ' Angstroms')") 321, 10.0, 3.5
    call finish()

    call begin('index ranges', "(/, 12x, 'Minimum and maximum indices ', 3(2i4, 4x), /)")
    do k = 1, 6
        call vi(iv(k))
    end do
    call output()
    write (u, "(/, 12x, 'Minimum and maximum indices ', 3(2i4, 4x), /)") iv(1:6)
    call finish()

    call begin('file and format', "(10x, 'Reading from reflection file      -- ', a, //, " &
               //"10x, 'Reading format (h, k, l, F, sig)  -- ', a, //)")
    call va('fobs.dat')
    call va('(3I4, 3F8.2)')
    call output()
    write (u, "(10x, 'Reading from reflection file      -- ', a, //, " &
           //"10x, 'Reading format (h, k, l, F, sig)  -- ', a, //)") 'fobs.dat', '(3I4, 3F8.2)'
    call finish()

    call begin('text int real', '(a4, i3, f7.2, e11.3, a)')
    call va('name')
    call vi(-5)
    call vd(2.5d0)
    call vs(-0.001)
    call va('!')
    call output()
    write (u, '(a4, i3, f7.2, e11.3, a)') 'name', -5, 2.5d0, -0.001, '!'
    call finish()

    call begin('mixed reversion', '(a, 2(i3, f6.1))')
    call va('h')
    call vi(1)
    call vd(1.5d0)
    call vi(2)
    call vd(2.5d0)
    call vi(3)
    call vd(3.5d0)
    call output()
    write (u, '(a, 2(i3, f6.1))') 'h', 1, 1.5d0, 2, 2.5d0, 3, 3.5d0
    call finish()


    ! Input: implied decimal point, exponents, blanks
    call rn('f implied point', '(f6.2)', '  1234', 0, 1)
    call rn('f implied point negative', '(f8.2)', '  -12345', 0, 1)
    call rn('f point given', '(f6.2)', ' 12.3 ', 0, 1)
    call rn('f point with more decimals', '(f8.2)', ' 1.23456', 0, 1)
    call rn('f point at end', '(f8.2)', '      5.', 0, 1)
    call rn('f point first', '(f8.2)', '      .5', 0, 1)
    call rn('f plus sign', '(f8.2)', '  +5.25 ', 0, 1)
    call rn('f d0', '(f8.0)', '    1234', 0, 1)
    call rn('f exponent E+02', '(f8.2)', '1.5E+02 ', 0, 1)
    call rn('f exponent E2', '(f8.2)', '1.5E2   ', 0, 1)
    call rn('f exponent e2 lower', '(f8.2)', '1.5e2   ', 0, 1)
    call rn('f exponent D2', '(f8.2)', '1.5D2   ', 0, 1)
    call rn('f exponent d-2 lower', '(f8.2)', '1.5d-2  ', 0, 1)
    call rn('f exponent sign only', '(f8.2)', '1.5+02  ', 0, 1)
    call rn('f exponent negative sign only', '(f8.2)', '1.5-02  ', 0, 1)
    call rn('f implied point with exponent', '(f8.2)', '15E1    ', 0, 1)
    call rn('f implied point right justified exponent', '(f8.2)', '   15E1 ', 0, 1)
    call rn('f digits then sign exponent', '(f8.2)', '1-2     ', 0, 1)
    call rn('f blanks inside', '(f8.2)', '1 5 . 5 ', 0, 1)
    call rn('f blank before exponent', '(f8.2)', '15 E1   ', 0, 1)
    call rn('f blanks around exponent', '(f8.2)', '1.5 e 2 ', 0, 1)
    call rn('f all blank', '(f8.2)', '        ', 0, 1)
    call rn('f underflow reads zero', '(f8.2)', '1E-1000 ', 0, 1)
    call rn('f negative zero', '(f8.2)', '   -0.00', 0, 1)
    call rn('f field narrower than number', '(f3.1)', '12345678', 0, 1)
    call rn('e implied point', '(e8.2)', '    1234', 0, 1)
    call rn('e with exponent', '(e8.2)', '  1.2e1 ', 0, 1)
    call rn('e full form', '(e12.4)', ' 0.1234E+02', 0, 1)
    call rn('f long mantissa', '(f30.2)', '  123456789012345678901234567', 0, 1)
    call rn('f many decimals', '(f20.2)', '0.123456789012345678', 0, 1)
    call rn('i blanks inside', '(i4)', ' 1 2', 1, 0)
    call rn('i all blank', '(i4)', '    ', 1, 0)
    call rn('i negative', '(i4)', '-12 ', 1, 0)
    call rn('i plus', '(i4)', '+12 ', 1, 0)
    call rn('i narrower field', '(i2)', '123456', 1, 0)
    call rn('i largest', '(i11)', ' 2147483647', 1, 0)
    call rn('i most negative', '(i11)', '-2147483648', 1, 0)
    call rn('i upper case', '(I4)', '  42', 1, 0)

    ! Input: records, padding, groups, reversion, positioning
    call rn('reflection record', '(3I4, 3F8.2)', '   1  -2   3  123.45    5.67   90.00', 3, 3)
    call rn('reflection without phase', '(3I4, 3F8.2)', '   1  -2   3  123.45    5.67   90.00', 3, 2)
    call rn('short record padded', '(3I4, 3F8.2)', '   1  -2   3   12345', 3, 3)
    call rn('very short record', '(3I4, 3F8.2)', '   7', 3, 2)
    call rn('empty record', '(3i4, 2f8.2)', '', 3, 2)
    call rn('implied point reflection', '(3i4, 2f8.0)', '   1   2   3    1234      56', 3, 2)
    call rn('x skips columns', '(4x, i4, 2x, f6.1)', 'abcd  12xx  3.25', 1, 1)
    call rn('group with x', '(3x, 2(i2, 1x), f4.1)', 'xxx12 34 5678', 2, 1)
    call rn('tab positions', '(t10, i3, tl5, i2)', '   1   2   3', 2, 0)
    call rn('tab right', '(i2, tr3, i2)', '12xxx34', 2, 0)
    call rn('reversion takes new record', '(3i4)', '   1   2   3~   4   5   6~   7', 5, 0)
    call rn('reversion to group', '(2i4, (i2))', '   1   2   3~   4   5   6~   7', 5, 0)
    call rn('slash takes new record', '(i4, /, i4)', '   1   2~   3', 2, 0)
    call rn('repeated slash', '(i4, 2/, i4)', '   1~   2~   3', 2, 0)
    call rn('slash after last item', '(i4, /)', '   1~   2', 1, 0)
    call rn('slash after last item at end of input', '(i4, /)', '   1', 1, 0)
    call rn('reversion at end of input', '(2i4)', '   1   2', 3, 0)
    call rn('colon stops before slash', '(i4, :, /)', '   1', 1, 0)
    call rn('bz blanks are zeros', '(bz, i4)', ' 1 2', 1, 0)
    call rn('bz then bn', '(bz, i4, bn, i4)', ' 1 2 3 4', 2, 0)
    call rn('bz real', '(bz, f8.2)', '  1 2 3 ', 0, 1)
    call rn('bz leading blanks', '(bz, i4)', '  -5', 1, 0)
    call rn('bz all blank', '(bz, i4)', '    ', 1, 0)
    call rn('bz short record', '(bz, i4)', '12', 1, 0)
    call rn('mixed case descriptors', '(2I3, F5.1)', '  1  2  2.5', 2, 1)
    call rn('blanks in format', '( 2 i 3 , f 5 . 1 )', '  1  2  2.5', 2, 1)

    ! Input: character items
    call rc('a width equals length', '(a4)', 'abcd', 1, 4)
    call rc('a without width', '(a)', 'abcdef', 1, 4)
    call rc('a wider than length', '(a6)', 'abcdef', 1, 4)
    call rc('a narrower than length', '(a2)', 'abcdef', 1, 4)
    call rc('a past end of record', '(2x, a4)', 'abc', 1, 4)
    call rc('a repeated', '(3a2)', 'aabbcc', 3, 2)
    call rc('a then x', '(a1, 2x, a1)', 'a  b', 2, 1)

    ! Input: fields that do not read
    call rn('f letters', '(f8.2)', 'abc     ', 0, 1)
    call rn('f two points', '(f8.2)', '1.2.3   ', 0, 1)
    call rn('f exponent without digits', '(f8.2)', '1e      ', 0, 1)
    call rn('f exponent letter then blank', '(f8.2)', '1.5e    ', 0, 1)
    call rn('f point in exponent', '(f8.2)', '1.5e2.0 ', 0, 1)
    call rn('i point', '(i4)', ' 1.0', 1, 0)
    call rn('i sign inside', '(i4)', '1-2 ', 1, 0)
    call rn('i exponent', '(i4)', ' 1e2', 1, 0)
    call rn('i letter', '(i4)', ' x  ', 1, 0)
    call rn('i too large', '(i12)', ' 99999999999', 1, 0)
    call rn('letter in a reflection record', '(3I4, 3F8.2)', '   1   k   3  123.45    5.67', 3, 2)

    fmt = '(1x, 3(i2, f7.3))'
    call begin('runtime format variable', trim(fmt))
    call vi(1)
    call vd(third)
    call output()
    write (u, fmt) 1, third
    call finish()
end program
