// format: conversions, flags, width and precision, and its errors
function say(x) { print(x) }

say(format("%d|%5d|%-5d|%05d|%+d|% d|%i", 42, 42, 42, 42, 42, 42, -7))
say(format("%x %X %#x %o %c%c %u", 255, 255, 255, 8, 72, 105, 7))
say(format("%d %d %x", 3.99, -3.99, 16.5))
say(format("%.2f|%8.3f|%-8.1f|%e|%E", 3.14159, -2.5, 1, 12345.678, 0.5))
say(format("%g %g %G %f", 0.0001, 1234567.0, 1e-10, 1))
say(format("%s|%5s|%-5s|%.2s|%s", "abc", "abc", "abc", "abc", ""))
say(format("100%% of %s", "it") + " " + format("no directives") + " " + format("%d", 1, 2, 3))
say(format("%s", "a\0b").len())

foreach (args in [
	["%d"],
	["%d %d", 1],
	["%s", 1],
	["%d", "1"],
	["%f", null],
	["%c", 1.5 > 1],
	["%k", 1],
	["%100d", 1],
	["%.100f", 1.0],
	["%5.", 1],
	["50%", 1] ]) {
	args.insert(0, this)
	try { say(format.acall(args)) } catch (e) { say(args[1] + ": " + e) }
}
