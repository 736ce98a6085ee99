// literals and comments
print(0xFF + " " + 0XAB + " " + 0xFFFFFFFF + " " + 0755 + " " + 09 + " " + 0)
print(4000000000)
print('a' + " " + '\n' + " " + '\x41' + " " + '\xFF')
print("tab\there" + "|" + "q\"uote" + "|" + "\x4142" + "|" + "\\")
print("nul:" + "a\0b".len())
print(@"verbatim \n ""quoted""")
print(@"two
lines")
print(1.5 + " " + 1. + " " + 1.e2 + " " + 2.5e+2 + " " + 2.5E-1 + " " + 1e5)
/* block
   comment */ print("after block")
# hash comment
print(1) // line comment
local x = 5 /* inline */ + 1
print(x)
print(typeof 1.0 + " " + typeof 1)
