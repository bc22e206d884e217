-- String built-ins on a long string: the character at every position of a
-- string of N characters (N = 300000 unless given as arg[1]), and a substring
-- searched for every hundredth. Positions count from 0 here as in the script,
-- so Lua's start at i + 1; string.find answers -1 here when nothing is found.
local n = tonumber(arg[1]) or 300000

local s = "abcdefghij"
while #s < n do
    s = s .. s
end
s = s:sub(1, n)

local c = string.byte("c")
local hits = 0
local found = 0
for i = 0, n - 1 do
    if s:byte(i + 1) == c then
        hits = hits + 1
    end
    if i % 100 == 0 then
        local at = s:sub(i + 1, i + 20):find("j", 1, true)
        found = found + (at and at - 1 or -1)
    end
end

print(hits .. " " .. found)
