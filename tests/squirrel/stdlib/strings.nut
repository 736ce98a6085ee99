// strip, lstrip, rstrip and split
function say(x) { print(x) }
function show(a) {
	local s = ""
	foreach (i, v in a) s += (i ? "|" : "") + v
	return a.len() + ":[" + s + "]"
}

say("[" + strip(" \t a b \n\r\v\f") + "][" + lstrip("  a  ") + "][" + rstrip("  a  ") + "][" + strip(" \t\n") + "][" + strip("") + "]")
say(show(split("a,,b,", ",")))
say(show(split(",,a", ",")))
say(show(split("", ",")))
say(show(split(",,,", ",")))
say(show(split("key = value; other=1", " =;")))
say(show(split("no separators here", ",")))
try { split("abc", "") } catch (e) { say(e) }
try { strip(1) } catch (e) { say(e) }
