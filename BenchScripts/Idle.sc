while true do qmDelayScript(1) end
