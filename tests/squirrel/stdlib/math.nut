// math library: float results, integer abs, constants, the generator
function say(x) { print(x) }

say(sqrt(16) + " " + typeof sqrt(16))
say(floor(2.7) + " " + typeof floor(2.7) + " " + ceil(-2.5))
say(abs(-2.9) + " " + typeof abs(-2.9) + " " + abs(-2147483647 - 1))
say(fabs(-2.5) + " " + fabs(3))
say(pow(2, 10) + " " + exp(0) + " " + log(1) + " " + log10(1000))
say(sin(0) + " " + cos(0) + " " + tan(0) + " " + sin(PI / 6))
say(asin(1) + " " + acos(1) + " " + atan(1) + " " + atan2(1, -1))
say(PI + " " + typeof PI + " " + RAND_MAX)

// the generator is deterministic for a seed and stays in range
srand(1)
say(rand() + " " + rand() + " " + rand())
srand(77)
local first = rand()
local inRange = true
for (local i = 0; i < 1000; i++) {
	local r = rand()
	if (r < 0 || r > RAND_MAX) inRange = false
}
srand(77)
say((rand() == first) + " " + inRange)

foreach (call in [ @"sqrt(""x"")", "sqrt()", "pow(1)", "abs(null)" ]) {
	try { compilestring(call)() } catch (e) { say(call + ": " + e) }
}
