const LIMIT = 10
const NEG = -5
const PI2 = 6.28
const NAME = "const name"
enum Color { Red, Green = 10, Blue, Label = "lbl" }
enum Mixed { A = 10, B, C = "c", D }
print(LIMIT + " " + NEG + " " + PI2 + " " + NAME)
print(Color.Red + " " + Color.Green + " " + Color.Blue + " " + Color.Label)
print(Mixed.B + " " + Mixed.D)
// constants shadow root slots; ::name still reaches the slot
::LIMIT <- "slot"
print(LIMIT + " " + ::LIMIT)
// a constant declared inside a function body is still global for later code
function declares() { const INNER = 3 }
print(INNER)
// locals shadow constants
local LIMIT = "local"
print(LIMIT)
print(getconsttable().NAME + " " + getconsttable().Color.Blue)
try { compilestring("local x = Color") } catch (e) { print(e) }
try { compilestring("local x = Color.Purple") } catch (e) { print(e) }
try { compilestring("const X = 1 + 2") } catch (e) { print(e) }
const T = true
print(T)
