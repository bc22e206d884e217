-- String building: "abcde" appended N times (N = 200000 unless given as arg[1]),
-- then the length of the string. Lua's s = s .. x copies the whole of s on every
-- append (quadratic: about 36 s at the default size), so the parts are collected
-- in a buffer, the way Lua builds a string in linear time.
local n = tonumber(arg[1]) or 200000

local parts = {}
for i = 1, n do
    parts[i] = "abcde"
end
local s = table.concat(parts)

print(#s)
