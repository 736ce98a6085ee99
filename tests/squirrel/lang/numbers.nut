// integer arithmetic wraps on 32 bits
print(2147483647 + 1)
print(-2147483647 - 2)
print(65536 * 65536)
print(-7 / 2 + " " + -7 % 2 + " " + 7 % -2)
print(-2147483648 / -1)
print(-2147483648 % -1)
print(-(-2147483648))
// shifts take the count modulo 32
print((1 << 32) + " " + (1 << 33) + " " + (-1 >>> 28) + " " + (-16 >> 2) + " " + ~5)
// floats are single precision and print with %g
print(0.1 + 0.2 == 0.3)
print(16777216.0 + 1)
print(1.0 + " " + 100.0 + " " + 123456.0 + " " + 1234567.0 + " " + 0.0001 + " " + 0.00001)
print(3.14159265 + " " + 2.0 / 3 + " " + -0.0)
print(1.0 / 0.0 + " " + -1.0 / 0.0)
print(-7.5 % 2)
print(7 / 2.0)
print(1 + 2.5)
// division by zero
try { print(1 / 0) } catch (e) { print(e) }
try { print(1 % 0) } catch (e) { print(e) }
// conversions
print((3.99).tointeger() + " " + (-3.99).tointeger() + " " + (5).tofloat() + " " + true.tointeger())
print((65).tochar() + (321).tochar())
print("42abc".tointeger() + " " + "1.5x".tofloat() + " " + "1e5".tofloat() + " " + "0x10".tointeger() + " " + "3.7".tointeger())
try { "abc".tointeger() } catch (e) { print(e) }
print((1.5).tostring() + (2).tostring())
// equality and ordering of mixed numbers
print((1 == 1.0) + " " + (2 < 2.5) + " " + (3.0 > 2))
print(0.0 == -0.0)
try { print(1 < "a") } catch (e) { print(e) }
// bitwise errors
try { print(1.5 & 1) } catch (e) { print(e) }
try { print(~1.5) } catch (e) { print(e) }
try { print(-"s") } catch (e) { print(e) }
try { print({} + 1) } catch (e) { print(e) }
