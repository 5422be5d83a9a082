from fastapi import APIRouter

router = APIRouter()


@router.get("/only-in-tests")
async def only_in_tests():
    return {}
