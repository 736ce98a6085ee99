// blob: indexing, stream methods, resizing, byte swapping, cloning, helpers
function say(x) { print(x) }
function bytes(b) {
	local s = ""
	foreach (i, v in b) s += (i ? " " : "") + v
	return "[" + s + "]"
}

local b = blob(4)
say(typeof b + " " + b.len() + " " + b.tell() + " " + (b instanceof blob) + " " + (b instanceof stream))
b[0] = 65
b[1] = 0x1FF
say(b[0] + " " + b[1] + " " + bytes(b))
foreach (key in [4, -1]) {
	try { b[key] = 1 } catch (e) { say(e) }
	try { say(b[key]) } catch (e) { say(e) }
}

// numbers in every width, little-endian
local n = blob()
n.writen(0x01020304, 'i')
say(bytes(n) + " " + n.len() + " " + n.tell())
n.writen(-2, 's')
n.writen(-1, 'c')
n.writen(1.5, 'f')
n.writen(0.25, 'd')
n.writen(3.9, 'b')
say(n.len())
n.seek(0)
say(n.readn('i') + " " + n.readn('w') + " " + n.readn('b') + " " + n.readn('f') + " " + n.readn('d') + " " + n.readn('c'))
say(n.eos() + " " + n.seek(-3, 'e') + " " + n.tell() + " " + (n.eos() == null))
n.seek(0, 'e')
say(n.eos() + " " + n.seek(1, 'c') + " " + n.seek(-1, 'b'))
foreach (action in [
	function() : (n) { return n.readn('i') },
	function() : (n) { return n.readn('q') },
	function() : (n) { return n.seek(0, 'x') },
	function() : (n) { return n.readblob(4) } ]) {
	try { action() } catch (e) { say(e) }
}

// blobs in and out of streams
n.seek(4)
local part = n.readblob(3)
say(typeof part + " " + part.len() + " " + part.tell() + " " + bytes(part))
local copy = blob()
say(copy.writeblob(part) + " " + bytes(copy))

// resize, swaps and clone
local s = blob(5)
for (local i = 0; i < 5; i++) s[i] = i + 1
s.swap2()
say(bytes(s))
s.swap2()
s.swap4()
say(bytes(s))
s.resize(2)
say(s.len() + " " + bytes(s))
local c = clone s
c[0] = 99
say(bytes(s) + " " + bytes(c) + " " + typeof c)
try { blob(-1) } catch (e) { say(e) }

// bit helpers
say(casti2f(0x3F800000) + " " + castf2i(1.0) + " " + swap2(0x1234) + " " + swap4(0x01020304) + " " + swapfloat(swapfloat(2.5)))
