// library objects without their native part, re-run constructors and
// oversized inputs end in script errors, never in a crash
local cases = [
	function() { return stream().readn('i') },
	function() { return blob.instance().len() },
	function() { return regexp.instance().match("a") },
	function() { return blob.resize.call(regexp("a"), 3) },
	function() { class NoBase extends blob { constructor() {} } return NoBase().len() },
	function() { local b = blob(2); b.constructor(5); return b.len() },
	function() { local r = regexp("a"); try { r.constructor("(") } catch (e) {} return r.match("a") },
	function() { return loadfile("/dev/zero") },
	function() { local f = file("/dev/null", "r"); f.close(); f.close(); return f.len() },
	function() { local f = file("/dev/null", "r"); return (clone f).len() },
	function() { return blob(1).readblob(-5) },
]
foreach (i, c in cases) {
	try { print(i + ": " + c()) } catch (e) { print(i + ": " + e) }
}
