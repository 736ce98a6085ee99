// runaway recursion through metamethods and natives becomes a script error
local loop = delegate { _get = function(k) { return this[k + "x"] } } : {}
try { loop.a } catch (e) { print(e) }
function viaCall(n) { return viaCall.call(this, n + 1) }
try { viaCall(0) } catch (e) { print(e) }
class Deep { function _tostring() { return "" + Deep() } }
print(typeof ("" + Deep()))
function sorter(n) { local a = [2, 1]; a.sort(function(x, y) : (n) { return sorter(n + 1) }) }
try { sorter(0) } catch (e) { print(e) }
// threads calling threads
function chain(n) { return newthread(chain).call(n + 1) }
try { chain(0) } catch (e) { print(e) }
// a long delegate chain is bounded
local t = {}
local head = t
for (local i = 0; i < 1000; i++) {
	local d = {}
	try { delegate head : d } catch (e) { print(e); break }
	head = d
}
print("done")
// huge allocations fail as script errors
try { array(1 << 30) } catch (e) { print(e) }
try { [].resize(0x7fffffff) } catch (e) { print(e) }
try { local s = "0123456789abcdef"; while (true) s += s } catch (e) { print(e) }
print("alive")
