// String- and integer-keyed tables: insert, lookup, `in`, delete and
// iteration over about 200k slots, with many short-lived tables.
local t = {}
for (local i = 0; i < 200000; i++)
	t["k" + i] <- i
local hits = 0
for (local i = 0; i < 400000; i++)
	if (("k" + (i % 250000)) in t)
		hits++
for (local i = 0; i < 200000; i += 2)
	delete t["k" + i]
local n = {}
for (local i = 0; i < 200000; i++)
	n[i * 3] <- i
local sum = 0
foreach (k, v in n)
	sum += v
for (local i = 0; i < 200000; i++)
	sum += n[i * 3]
for (local i = 0; i < 300000; i++)
{
	local r = {a = i, b = i + 1, c = "x"}
	r.d <- r.a + r.b
	sum += r.d & 0xFF
}
print(hits + " " + t.len() + " " + sum)
