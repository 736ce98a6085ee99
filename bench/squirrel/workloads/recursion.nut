// Recursive calls: naive Fibonacci and a deep descent.
function fib(n) { return n < 2 ? n : fib(n - 1) + fib(n - 2) }
function down(n) { return n == 0 ? 0 : 1 + down(n - 1) }
local total = fib(32)
for (local i = 0; i < 60; i++)
	total += down(20000)
print(total)
