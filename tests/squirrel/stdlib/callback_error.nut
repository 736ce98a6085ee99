// an uncaught error inside a callback: the run inside `call` prints the full
// report, then the run that called `call` prints it again with its own frames
function inner(x)
{
	local q = "in"
	return x.missing
}
function outer(f)
{
	local o = 5
	return f.call(this, {})
}
print("before")
outer(inner)
print("not reached")
