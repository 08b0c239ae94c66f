-- Looking at the windmill beyond the lane.
qmEntitySay("Hero", "LA0005")
