local t = {}
for i = 1, 20000 do t[#t + 1] = "abcde" end
local s = table.concat(t)
local n = #s
local count = 0
for i = 1, n do if string.byte(s, i) == 99 then count = count + 1 end end
local k = 0
for i = 1, 20000 do k = k + #s end
os.exit(count == 20000 and 1 or 0)
