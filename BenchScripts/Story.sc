local step0 = qmRandomNumber(1, 6)
if step0 > 3 then
  qmEntityWalkToPathPoint("Hero", "Point0")
  while not qmEntityIsReady("Hero") do qmDelayScript(0.1) end
else
  qmEntitySay("Hero", "HRSC00")
end
qmDelayScript(0.5)
local step1 = qmRandomNumber(1, 6)
if step1 > 3 then
  qmEntityWalkToPathPoint("Hero", "Point1")
  while not qmEntityIsReady("Hero") do qmDelayScript(0.1) end
else
  qmEntitySay("Hero", "HRSC01")
end
qmDelayScript(0.5)
local step2 = qmRandomNumber(1, 6)
if step2 > 3 then
  qmEntityWalkToPathPoint("Hero", "Point2")
  while not qmEntityIsReady("Hero") do qmDelayScript(0.1) end
else
  qmEntitySay("Hero", "HRSC02")
end
qmDelayScript(0.5)
local step3 = qmRandomNumber(1, 6)
if step3 > 3 then
  qmEntityWalkToPathPoint("Hero", "Point3")
  while not qmEntityIsReady("Hero") do qmDelayScript(0.1) end
else
  qmEntitySay("Hero", "HRSC03")
end
qmDelayScript(0.5)
local step4 = qmRandomNumber(1, 6)
if step4 > 3 then
  qmEntityWalkToPathPoint("Hero", "Point4")
  while not qmEntityIsReady("Hero") do qmDelayScript(0.1) end
else
  qmEntitySay("Hero", "HRSC04")
end
qmDelayScript(0.5)
local step5 = qmRandomNumber(1, 6)
if step5 > 3 then
  qmEntityWalkToPathPoint("Hero", "Point5")
  while not qmEntityIsReady("Hero") do qmDelayScript(0.1) end
else
  qmEntitySay("Hero", "HRSC05")
end
qmDelayScript(0.5)
local step6 = qmRandomNumber(1, 6)
if step6 > 3 then
  qmEntityWalkToPathPoint("Hero", "Point6")
  while not qmEntityIsReady("Hero") do qmDelayScript(0.1) end
else
  qmEntitySay("Hero", "HRSC06")
end
qmDelayScript(0.5)
local step7 = qmRandomNumber(1, 6)
if step7 > 3 then
  qmEntityWalkToPathPoint("Hero", "Point7")
  while not qmEntityIsReady("Hero") do qmDelayScript(0.1) end
else
  qmEntitySay("Hero", "HRSC07")
end
qmDelayScript(0.5)
local step8 = qmRandomNumber(1, 6)
if step8 > 3 then
  qmEntityWalkToPathPoint("Hero", "Point8")
  while not qmEntityIsReady("Hero") do qmDelayScript(0.1) end
else
  qmEntitySay("Hero", "HRSC08")
end
qmDelayScript(0.5)
local step9 = qmRandomNumber(1, 6)
if step9 > 3 then
  qmEntityWalkToPathPoint("Hero", "Point9")
  while not qmEntityIsReady("Hero") do qmDelayScript(0.1) end
else
  qmEntitySay("Hero", "HRSC09")
end
qmDelayScript(0.5)
local step10 = qmRandomNumber(1, 6)
if step10 > 3 then
  qmEntityWalkToPathPoint("Hero", "Point10")
  while not qmEntityIsReady("Hero") do qmDelayScript(0.1) end
else
  qmEntitySay("Hero", "HRSC10")
end
qmDelayScript(0.5)
local step11 = qmRandomNumber(1, 6)
if step11 > 3 then
  qmEntityWalkToPathPoint("Hero", "Point11")
  while not qmEntityIsReady("Hero") do qmDelayScript(0.1) end
else
  qmEntitySay("Hero", "HRSC11")
end
qmDelayScript(0.5)
local step12 = qmRandomNumber(1, 6)
if step12 > 3 then
  qmEntityWalkToPathPoint("Hero", "Point12")
  while not qmEntityIsReady("Hero") do qmDelayScript(0.1) end
else
  qmEntitySay("Hero", "HRSC12")
end
qmDelayScript(0.5)
local step13 = qmRandomNumber(1, 6)
if step13 > 3 then
  qmEntityWalkToPathPoint("Hero", "Point13")
  while not qmEntityIsReady("Hero") do qmDelayScript(0.1) end
else
  qmEntitySay("Hero", "HRSC13")
end
qmDelayScript(0.5)
local step14 = qmRandomNumber(1, 6)
if step14 > 3 then
  qmEntityWalkToPathPoint("Hero", "Point14")
  while not qmEntityIsReady("Hero") do qmDelayScript(0.1) end
else
  qmEntitySay("Hero", "HRSC14")
end
qmDelayScript(0.5)
local step15 = qmRandomNumber(1, 6)
if step15 > 3 then
  qmEntityWalkToPathPoint("Hero", "Point15")
  while not qmEntityIsReady("Hero") do qmDelayScript(0.1) end
else
  qmEntitySay("Hero", "HRSC15")
end
qmDelayScript(0.5)
local step16 = qmRandomNumber(1, 6)
if step16 > 3 then
  qmEntityWalkToPathPoint("Hero", "Point16")
  while not qmEntityIsReady("Hero") do qmDelayScript(0.1) end
else
  qmEntitySay("Hero", "HRSC16")
end
qmDelayScript(0.5)
local step17 = qmRandomNumber(1, 6)
if step17 > 3 then
  qmEntityWalkToPathPoint("Hero", "Point17")
  while not qmEntityIsReady("Hero") do qmDelayScript(0.1) end
else
  qmEntitySay("Hero", "HRSC17")
end
qmDelayScript(0.5)
local step18 = qmRandomNumber(1, 6)
if step18 > 3 then
  qmEntityWalkToPathPoint("Hero", "Point18")
  while not qmEntityIsReady("Hero") do qmDelayScript(0.1) end
else
  qmEntitySay("Hero", "HRSC18")
end
qmDelayScript(0.5)
local step19 = qmRandomNumber(1, 6)
if step19 > 3 then
  qmEntityWalkToPathPoint("Hero", "Point19")
  while not qmEntityIsReady("Hero") do qmDelayScript(0.1) end
else
  qmEntitySay("Hero", "HRSC19")
end
qmDelayScript(0.5)
local step20 = qmRandomNumber(1, 6)
if step20 > 3 then
  qmEntityWalkToPathPoint("Hero", "Point20")
  while not qmEntityIsReady("Hero") do qmDelayScript(0.1) end
else
  qmEntitySay("Hero", "HRSC20")
end
qmDelayScript(0.5)
local step21 = qmRandomNumber(1, 6)
if step21 > 3 then
  qmEntityWalkToPathPoint("Hero", "Point21")
  while not qmEntityIsReady("Hero") do qmDelayScript(0.1) end
else
  qmEntitySay("Hero", "HRSC21")
end
qmDelayScript(0.5)
local step22 = qmRandomNumber(1, 6)
if step22 > 3 then
  qmEntityWalkToPathPoint("Hero", "Point22")
  while not qmEntityIsReady("Hero") do qmDelayScript(0.1) end
else
  qmEntitySay("Hero", "HRSC22")
end
qmDelayScript(0.5)
local step23 = qmRandomNumber(1, 6)
if step23 > 3 then
  qmEntityWalkToPathPoint("Hero", "Point23")
  while not qmEntityIsReady("Hero") do qmDelayScript(0.1) end
else
  qmEntitySay("Hero", "HRSC23")
end
qmDelayScript(0.5)
local step24 = qmRandomNumber(1, 6)
if step24 > 3 then
  qmEntityWalkToPathPoint("Hero", "Point24")
  while not qmEntityIsReady("Hero") do qmDelayScript(0.1) end
else
  qmEntitySay("Hero", "HRSC24")
end
qmDelayScript(0.5)
