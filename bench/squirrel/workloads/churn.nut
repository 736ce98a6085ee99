// Table churn: a steady live set of 20000 small tables while each round
// replaces a tenth of them. Run with the argument "collect" to make a full
// collection after every round: its peak is close to the live data alone.
local collect = vargc > 0 && vargv[0] == "collect"
local live = array(20000)
local k = 0
for (local round = 0; round < 200; round++)
{
	for (local j = 0; j < 2000; j++)
	{
		local t = {id = k, name = "n" + (k % 1000), tags = [k, k + 1]}
		t.extra <- {x = k}
		live[k % live.len()] = t
		k++
	}
	if (collect)
		collectgarbage()
}
print(live.len())
