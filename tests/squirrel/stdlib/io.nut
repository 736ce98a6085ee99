// io: file streams, standard streams, loading and running script files
function say(x) { print(x) }
function writeText(path, text) {
	local f = file(path, "wb")
	foreach (c in text) f.writen(c, 'b')
	f.close()
}

// scratch files live in /tmp under names no other run uses at the same time
srand(time())
local scratch = "/tmp/tenvara-sqstd-io-" + time() + "-" + rand()
local name = scratch + ".bin"
local f = file(name, "wb+")
say(typeof f + " " + (f instanceof stream) + " " + f.len() + " " + f.tell())
f.writen(0x41424344, 'i')
f.writen(2.5, 'f')
say(f.len() + " " + f.tell() + " " + f.flush())
f.seek(0)
say(f.readn('i') + " " + f.readn('f') + " " + (f.eos() == null))
try { f.readn('b') } catch (e) { say(e + " " + f.eos()) }
f.seek(-4, 'e')
local b = f.readblob(100)
say(typeof b + " " + b.len() + " " + castf2i(2.5) + " " + b.readn('i'))
f.seek(0, 'e')
say(f.writeblob(b) + " " + f.len())
f.close()
try { f.tell() } catch (e) { say(e) }
say(typeof stdout + " " + typeof stdin + " " + typeof stderr)

// scripts: dofile runs with the caller's this, loadfile returns the chunk
local script = scratch + ".nut"
writeText(script, "return this.k * 2")
local holder = { k = 21, run = function(p) { return dofile(p) } }
say(holder.run(script))
local chunk = loadfile(script)
say(typeof chunk + " " + chunk.call({ k = 5 }))

// a byte-order mark is skipped; compiled images and missing files are refused
writeText(script, "\xEF\xBB\xBFreturn 3")
say(dofile(script))
writeText(script, "\xFA\xFA\x01\x02")
foreach (action in [
	function() : (script) { return loadfile(script) },
	function() { return dofile("/tmp/tenvara_no_such_dir/x.nut") },
	function() { return file("/tmp/tenvara_no_such_dir/x", "r") },
	function() : (name) { return file(name, "rq") },
	function() : (script) { return writeclosuretofile(script, say) } ]) {
	try { action() } catch (e) { say(e) }
}
writeText(script, "return )")
try { loadfile(script) } catch (e) { say("compile: " + e) }

// eos() is true as soon as the position is at the end of a regular file
writeText(name, "abc")
local r = file(name, "rb")
local seen = ""
while (!r.eos()) seen += r.readn('c').tochar()
say(seen + " " + r.eos() + " " + r.tell())
r.seek(0)
say((r.eos() == null) + " " + r.seek(0, 'e') + " " + r.eos())
r.close()
local w = file(name, "wb+")
say("empty " + w.eos())
w.writen(7, 'i')
say("written " + w.eos())
w.seek(1)
say("middle " + (w.eos() == null))
w.close()
// a device is not a regular file: it reaches its end when a read fails
local dev = file("/dev/null", "rb")
say("device " + (dev.eos() == null))
try { dev.readn('b') } catch (e) { say(e + " " + dev.eos()) }

// directories are refused by every way of opening a path; an unknown mode fails like a
// file that cannot be opened
foreach (action in [
	function() { return file("/tmp", "rb") },
	function() { return file(".", "r") },
	function() { return loadfile("/tmp") },
	function() { return dofile("/") },
	function() : (name) { return file(name, "zz") } ]) {
	try { action(); say("opened") } catch (e) { say(e) }
}
remove(script)
remove(name)
