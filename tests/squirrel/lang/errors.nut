// any value can be thrown; runtime errors are caught as strings
try { throw { code = 7 } } catch (e) { print(e.code) }
try { throw null } catch (e) { print(e) }
try { local t = {}; t.x.y } catch (e) { print(typeof e + ": " + e) }
// handlers unwind nested calls and restore the frame
function thrower(n) { if (n == 0) throw "deep"; return thrower(n - 1) + 1 }
function middle() { local r = "unset"; try { r = thrower(50) } catch (e) { r = "caught " + e } return r }
print(middle())
// nested try blocks
try {
	try { throw "inner" } catch (e) { throw e + "+outer" }
} catch (e) { print(e) }
// return from inside try removes the handler
function early() { try { return "early" } catch (e) {} }
print(early())
try { throw "after early" } catch (e) { print(e) }
// errors inside metamethods and natives called from script
try { [3, 1].sort(function(a, b) { return a.x }) } catch (e) { print(e) }
// the error handler sees the error before the stack unwinds
seterrorhandler(function(e) { ::seen <- "handler saw " + e + " in " + getstackinfos(2).func })
function failsUncaught() { throw "uncaught" }
local co = newthread(function() { suspend(); failsUncaught() })
::seen <- "nothing"
co.call()
try { co.call() } catch (e) { print(e) }
print(::seen)
try { co.wakeup() } catch (e) { print(e) }
print(::seen)
seterrorhandler(null)
// getstackinfos
function inspect(a) { local b = a * 2; return getstackinfos(1) }
local info = inspect(21)
print(info.func + " " + info.src + " " + info.line + " " + info.locals.a + " " + info.locals.b)
print(getstackinfos(0).func + " " + getstackinfos(0).src + " " + getstackinfos(0).line)
print(getstackinfos(100))
// assert
try { assert(1 == 2) } catch (e) { print(e) }
assert(true)
