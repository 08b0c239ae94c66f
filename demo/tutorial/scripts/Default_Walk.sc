-- Walking where the player clicked.
qmEntityWalkToCursor("Hero")
