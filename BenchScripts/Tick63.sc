while true do qmDelayScript(0) end
