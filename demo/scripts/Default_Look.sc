qmEntitySay("Hero", "DMLK02")
