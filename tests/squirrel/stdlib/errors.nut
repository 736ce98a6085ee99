// an uncaught error: the standard report lists the call stack and the locals
function foo(a, b)
{
	local x = 1.5, s = "str"
	local t = {}
	return t.c
}
print("before")
foo(1, { k = [] })
print("not reached")
