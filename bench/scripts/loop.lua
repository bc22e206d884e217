-- Nested loops over ints: the sum of (i * j) % 7 for i and j below N, N = 3000
-- unless given as arg[1].
local n = tonumber(arg[1]) or 3000

local sum = 0
for i = 0, n - 1 do
    for j = 0, n - 1 do
        sum = sum + (i * j) % 7
    end
end

print(sum)
