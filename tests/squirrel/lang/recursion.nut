// script calls nest a million frames deep; past the limit the error is
// "stack overflow", which a script can catch and carry on
function depth(n) { if (n == 0) return 0; return 1 + depth(n - 1) }
print(depth(1000000))
function forever(n) { return forever(n + 1) + 1 }
try { forever(0) } catch (e) { print(e) }
print(depth(10))
