// Array building, indexing, sorting and the array functions.
local a = []
for (local i = 0; i < 2000000; i++)
	a.append((i * 7919) % 100003)
local sum = 0
for (local i = 0; i < a.len(); i++)
	sum += a[i]
foreach (v in a)
	sum -= v
local b = a.map(function(x) { return x * 2 }).filter(function(i, x) { return x % 3 == 0 })
local c = a.slice(0, 400000)
c.sort()
c.reverse()
local m = []
for (local i = 0; i < 600; i++)
{
	local row = array(600, 0)
	for (local j = 0; j < 600; j++)
		row[j] = i * j
	m.append(row)
}
print(sum + " " + b.len() + " " + c[0] + " " + m[599][599])
