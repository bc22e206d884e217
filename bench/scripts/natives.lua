-- Calls of built-in functions in a loop: math.sqrt and math.abs for every i
-- below N, N = 1000000 unless given as arg[1]. The roots are truncated to whole
-- numbers, as assigning them to an int does in the script.
local n = tonumber(arg[1]) or 1000000
local sqrt, abs = math.sqrt, math.abs

local sum = 0
for i = 0, n - 1 do
    local root = sqrt(i) // 1
    local distance = abs(root - 100)
    sum = (sum + 2 * root + distance) % 1000003
end

print(math.tointeger(sum))
