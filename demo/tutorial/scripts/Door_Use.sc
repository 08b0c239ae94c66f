-- The door: locked until the hero has the key (the flag Chest_Use.sc sets); then the
-- player chooses a reply.
local function has(flag)
  local _, y = qmObjectGetPosition(flag)
  return y < -1
end
local function waitFor(who)
  while not qmEntityIsReady(who) do qmDelayScript(0.1) end
end

qmUserEnableInput(false)
qmEntityWalkToPathPoint("Hero", "DoorFront")
waitFor("Hero")
if not has("KeyTaken") then
  qmEntitySay("Hero", "TU0002")
  waitFor("Hero")
else
  qmEntitySay("Hero", "TU0008")
  waitFor("Hero")
  -- The replies show at the bottom of the screen; the script waits for the click.
  qmUserSelectText("TU0009", "TU0010")
  while not qmUserInterfaceIsReady() do qmDelayScript(0.1) end
  local reply = qmUserGetSelectedText()
  qmEntitySay("Hero", reply)
  waitFor("Hero")
  if reply == "TU0009" then
    -- A box: its text, then one id per button.
    qmMessageBox("TU0011", "TU0015")
    while not qmUserInterfaceIsReady() do qmDelayScript(0.1) end
  end
end
qmUserEnableInput(true)
