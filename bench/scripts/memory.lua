-- A large int array: N ints (N = 100000 unless given as arg[1]) filled and summed.
local n = tonumber(arg[1]) or 100000

local a = {}
for i = 1, n do
    a[i] = (i - 1) % 1000
end

local sum = 0
for i = 1, n do
    sum = sum + a[i]
end

print(sum)
