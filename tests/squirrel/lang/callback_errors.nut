// An error that leaves a native function which called back into script is
// reported by the run inside the native (with every frame) and again by the
// run that called the native (with its own frames only). The scenarios run in
// threads without handlers, so every report happens while the main script,
// which catches the error, goes on.
seterrorhandler(function(e) {
	local s = "report [" + e + "]:"
	for (local level = 2; getstackinfos(level) != null; ++level)
		s += " " + getstackinfos(level).func
	print(s)
})
function scenario(body) {
	print("-- " + body.getinfos().name)
	local t = newthread(function(f) { suspend(); return f() })
	t.call(body)
	try { t.wakeup() } catch (e) { print("caught " + e) }
}
function fails(x) { return x.missing }
function viaCall() { return fails.call(this, {}) }
function viaAcall() { return fails.acall([this, {}]) }
function middle() { return fails.acall([this, {}]) }
function nested() { return middle.call(this) }
function viaSort() { return [2, 1].sort(function(a, b) { throw "bad compare" }) }
// pcall runs the callback without reporting; its caller still reports
function viaPcall() { return fails.pcall(this, {}) }
// a native failing by itself is reported once, without its own frame
function native() { return [].resize(-1) }
// a handler inside the thread stops both reports
function caughtInside() {
	try { fails.call(this, {}) } catch (e) { print("inner caught " + e) }
}
foreach (body in [viaCall, viaAcall, nested, viaSort, viaPcall, native, caughtInside])
	scenario(body)
