// Integer and float arithmetic in loops.
local sum = 0, f = 0.0
for (local i = 0; i < 20000000; i++)
{
	sum += i % 7
	f += i * 0.5
	sum = (sum * 3 + (i >> 2)) & 0xFFFFF
}
local primes = 0
for (local n = 2; n < 200000; n++)
{
	local prime = true
	for (local d = 2; d * d <= n; d++)
		if (n % d == 0) { prime = false; break }
	if (prime)
		primes++
}
print(sum + " " + primes + " " + (f > 0))
