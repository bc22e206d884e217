-- Double arithmetic in a loop: x grows by i * 0.5 for each i below N and drops by a
-- million whenever it passes one, N = 2000000 unless given as arg[1]; prints x with
-- six decimals, as the script writes a double.
local n = tonumber(arg[1]) or 2000000

local x = 0.0
for i = 0, n - 1 do
    x = x + i * 0.5
    if x > 1000000.0 then x = x - 1000000.0 end
end

print(string.format("%f", x))
