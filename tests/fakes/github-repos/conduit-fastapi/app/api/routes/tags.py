from fastapi import APIRouter

router = APIRouter()


@router.get("", name="tags:get-all")
async def get_all_tags():
    return {"tags": await list_tags()}
