local s = "Hello"
print(s.len() + " " + s[0] + " " + s[4])
print(s.slice(1) + " " + s.slice(1, 3) + " " + s.slice(-3) + " " + s.slice(-3, -1))
print(s.find("l") + " " + s.find("l", 3) + " " + s.find("xyz") + " " + s.find(""))
print("abc".find("", 3))
print(s.tolower() + s.toupper())
print(("a" + 1) + (1 + "a") + ("f=" + 2.0) + ("b=" + true))
print(1 + 2 + "x" + 1 + 2)
print("x" + null)
print("é".len() + " " + "é"[0])
try { print(s[10]) } catch (e) { print(e) }
try { print(s[-1]) } catch (e) { print(e) }
try { print(s.slice(3, 1)) } catch (e) { print(e) }
try { print(s.slice(0, 10)) } catch (e) { print(e) }
try { print(s.slice(-10)) } catch (e) { print(e) }
// strings are interned: equal text is the same value
local a = "ab" + "c"
print(a == "abc")
local tbl = {}
tbl[a] <- 1
print(tbl["abc"])
print(typeof "" + " " + ("" ? "truthy" : "falsy"))
print("a\0b" == "a\0c")
