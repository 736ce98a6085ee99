// an uncaught error prints the report on stderr and ends the run with status 1
print("before")
function failing(x) {
	local y = "str"
	return x.missing
}
failing({ })
print("not reached")
