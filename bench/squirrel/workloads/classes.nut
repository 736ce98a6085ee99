// Instances, fields and method calls, with inheritance.
class Point
{
	x = 0; y = 0
	constructor(ax, ay) { x = ax; y = ay }
	function add(o) { x += o.x; y += o.y; return this }
	function length2() { return x * x + y * y }
}
class Point3 extends Point
{
	z = 0
	constructor(ax, ay, az) { Point.constructor.call(this, ax, ay); z = az }
	function length2() { return Point.length2() + z * z }
}
local p = Point(0, 0), d = Point(1, 2)
local total = 0
for (local i = 0; i < 6000000; i++)
{
	p.add(d)
	total += p.length2() & 0xFF
}
for (local i = 0; i < 1000000; i++)
{
	local q = Point3(i, 1, 2)
	total += q.length2() & 0xF
}
print(total)
