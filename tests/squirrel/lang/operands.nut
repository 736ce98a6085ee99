// operands are evaluated left to right, whatever their kind
local t = { a = 1, b = { c = 2 }, f = function(x, y) { return x * 10 + y } }
function g(a, b, c) { return a + b + c }
print(t.f(t.a, t.b.c))
print(g(t.a, t.b.c + 1, t.f(1, 2)))
print(g(1 > 0 ? t.a : 0, (t.a = 5), t.b.c++))
print(t.a + " " + t.b.c)
local arr = [t.a, t.b.c, g(1,2,3), [4, 5][1]]
print(arr[0] + " " + arr[1] + " " + arr[2] + " " + arr[3])
local x = 0
local y = (x += 2) + (x *= 3)
print(x + " " + y)
local s = t.a && t.b.c || 7
print(s)
local z = null
local w = z || (z = 3) && z + 1
print(z + " " + w)
print(t.f(g(1, 2, 3), t.f(1, 1)))
local q = { v = [1, 2, 3] }
q.v[1] += q.v[2] * 2
print(q.v[1])
local i = 0
local list = [10, 20, 30]
list[i++] = list[i] + 1
print(list[0] + " " + list[1] + " " + i)
local cls = class { val = 3; function m(a) { return val + a } }
print(cls().m(cls().m(1)))
print((function(a, b) { return a - b })(g(1, 1, 1), t.b.c))
local k = "a"
t[k] += 1
t[k + ""]++
print(t.a)
print(typeof t.b.c + typeof(t.a + 0.5))
print(-t.a + " " + !t.a + " " + ~t.a)
local m = { n = { o = { p = 1 } } }
m.n.o.p += m.n.o.p + m.n.o.p
print(m.n.o.p)
print(t.f(1, 2) == 12 ? "ok" : "bad")
local ac = 0
for (local j = 0, l = 10; j < l; j += 3) ac += j
print(ac)
local r = [1, 2, 3].map(function(e) { return e * e }).reduce(function(a, b) { return a + b })
print(r)
print(("x" + t.a).len())
local i = 3; print(i + i++); print(i); local a = 1; print(a < (a = 0)); local b = 2; print(b * (b += 1) - b)
local i = 0
local v = [10, 20]
v[i] += v[++i]
print(v[0] + " " + v[1])
local k = 0
local w = [1, 2, 3]
w[k] = (k = 2)
print(w[0] + " " + w[1] + " " + w[2] + " " + k)
local t = { a = 1 }, u = { a = 5 }
local o = t
o.a = (o = u, 9)
print(t.a + " " + u.a)
