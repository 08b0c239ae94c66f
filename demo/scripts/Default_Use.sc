qmEntitySay("Hero", "DMUS01")
