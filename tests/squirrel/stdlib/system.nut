// system library: clocks, dates, environment, shell, file removal and renaming
function say(x) { print(x) }
function stamp(d) {
	return d.year + "-" + d.month + "-" + d.day + " " + d.hour + ":" + d.min + ":" + d.sec + " wday " + d.wday + " yday " + d.yday
}

say(typeof clock() + " " + typeof time() + " " + (time() > 1600000000))
say(stamp(date(0, 'u')))
say(stamp(date(1700000000, 'u')))
say(stamp(date(951782400, 'u')))
local now = date()
say(now.len() + " " + (now.year >= 2024))
try { date(0, 'x') } catch (e) { say(e) }

say((getenv("PATH") != null) + " " + (getenv("TENVARA_VARIABLE_THAT_IS_NOT_SET") == null))
say(system("true") + " " + (system("false") != 0))

srand(time())
local name = "/tmp/tenvara-sqstd-system-" + time() + "-" + rand()
local f = file(name, "w")
f.writen(65, 'b')
f.flush()
rename(name, name + ".moved")
say(file(name + ".moved", "r").readn('b'))
remove(name + ".moved")
foreach (action in [
	function() : (name) { remove(name + ".moved") },
	function() : (name) { rename(name + ".moved", name) } ]) {
	try { action() } catch (e) { say(e) }
}
