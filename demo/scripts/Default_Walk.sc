qmEntityWalkToCursor("Hero")
