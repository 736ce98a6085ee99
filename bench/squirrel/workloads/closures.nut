// Closures with free variables: creation and calls.
function makeAdder(n) { return function(v) : (n) { return v + n } }
function makeCounter() { local box = [0]; return function() : (box) { box[0]++; return box[0] } }
local sum = 0
for (local i = 0; i < 2000000; i++)
{
	local f = makeAdder(i)
	sum += f(1) & 0xFF
}
local g = makeAdder(3)
for (local i = 0; i < 2000000; i++)
	sum = g(sum) & 0xFFFF
local c = makeCounter()
for (local i = 0; i < 4000000; i++)
	c()
print(sum + " " + c())
