-- Array reads and writes: a bubble sort of N ints, N = 3000 unless given as
-- arg[1]. The ints come from a linear congruential generator modulo 65536, whose
-- products stay below 2^31. The answer is a checksum of the sorted array, or
-- "unsorted". Lua's arrays start at 1.
local n = tonumber(arg[1]) or 3000

local a = {}
local seed = 42
for i = 1, n do
    seed = (seed * 1109 + 12345) % 65536
    a[i] = seed
end

for i = 1, n - 1 do
    for j = 1, n - i do
        if a[j] > a[j + 1] then
            local t = a[j]
            a[j] = a[j + 1]
            a[j + 1] = t
        end
    end
end

local sorted = true
local checksum = 0
for i = 1, n do
    if i > 1 and a[i - 1] > a[i] then
        sorted = false
    end
    checksum = (checksum * 31 + a[i]) % 1000003
end

if sorted then
    print(checksum)
else
    print("unsorted")
end
