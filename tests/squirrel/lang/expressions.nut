// precedence of the 2.x grammar
print(1 + 2 << 3)
print(!0 == true)
local t = { a = 1 }
print("a" in t && true)
print(("b" in t) == false)
print(2 + 3 * 4 - 10 / 5 % 3)
print(1 < 2 == true)
print(5 & 3 | 8 ^ 1)
print(-2 * -3)
print(typeof 1 + "x")
// logical operators return operands
print(0 || 5)
print(null && 1)
print(3 && "yes")
print(false || null)
// ternary and assignment in expressions
local a = 1
local b = a > 0 ? "pos" : "neg"
print(b)
local c = (a = 7, a + 1)
print(a + " " + c)
local x = 10
x += 5; x -= 3; x *= 2; x /= 4; x %= 4
print(x)
local tt = { v = 1 }
tt.v += 10
tt.v++
++tt.v
print(tt.v)
print(tt.v++ + " " + tt.v)
local i = 5
print(i++ + " " + i + " " + ++i + " " + i-- + " " + --i)
local arr = [1, 2]
arr[0] += 5
arr[1]++
print(arr[0] + " " + arr[1])
local f = 1.5
f++
print(f)
// new slot and chained assignment
local o = {}
o.k <- 3
o["w"] <- o.k * 2
print(o.k + " " + o.w)
local p = o.z <- 9
print(p)
local q, r
q = r = 4
print(q + " " + r)
// delete yields the value
print(delete o.k)
print("k" in o)
// comparisons
print((1 < 2) + " " + (2 <= 2) + " " + ("abc" < "abd") + " " + ("Z" < "a") + " " + (null < 1))
print(1 == 1.0)
print("1" == 1)
print(null == false)
print(2000000000 > -2000000000)
// 3-way compare
print((1 <=> 2) + " " + (2 <=> 2) + " " + ("b" <=> "a"))
