// String building with += and format, slicing, searching, single characters
// and case conversion.
local parts = []
for (local i = 0; i < 100000; i++)
	parts.append("item" + i)
local s = ""
for (local i = 0; i < 8000; i++)
	s += parts[i] + ","
local f = ""
for (local i = 0; i < 50000; i++)
	f = format("%d:%s:%5.2f", i, parts[i % 100], i * 0.25)
local found = 0
for (local i = 0; i < 100000; i++)
{
	local p = parts[i]
	if (p.find("9") != null)
		found++
	found += p.slice(1, 3).len()
}
local chars = 0
for (local i = 0; i < s.len(); i++)
	if (s[i] == ',')
		chars++
local up = 0
for (local i = 0; i < 50000; i++)
	up += parts[i].toupper().len()
print(s.len() + " " + f + " " + found + " " + chars + " " + up)
